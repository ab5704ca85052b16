// The Scene's program-wide values, kept apart so that every part can link them alone.

#include "scene/scene.h"

BitmapFont* ActiveFont = nullptr;
LoadingScreen* ActiveLoadingScreen = nullptr;
Frustum* ActiveFrustum = nullptr;
bool EdgeClampSupported = false;
bool SceneFailed = false;
