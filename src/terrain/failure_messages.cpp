// The failure boxes of the terrain build. The texts are Slovak whatever the interface
// language.

#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

void reportMemoryFailure(const char* title) {
    platformMessageBox("Chyba", title, IconError, ButtonsOk, false);
    SceneFailed = true;
}

void reportInitialisationError() {
    platformMessageBox("Chyba pri inicializacii kvarelu", "Chyba", IconNone, ButtonsOk, false);
    SceneFailed = true;
}
