// Step messages of the terrain load on the loading screen, when one is up.

#include "app/settings.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "text/loading_screen.h"

void showLoadingMessage(const char* english, const char* slovak) {
    if (ActiveLoadingScreen) ActiveLoadingScreen->addLine(UiLanguage.english ? english : slovak);
}
