// Screenshots: the back buffer written as an uncompressed 24-bit TGA file under the
// first free name of screen00.tga ... screen98.tga in the working directory.
#pragma once

const int ScreenshotNames = 99;  // screen00.tga ... screen98.tga

// The name of picture n: "screen", two digits, ".tga" (buffer of at least 13 bytes).
void screenshotName(int n, char* name);
// The first name that cannot be opened for reading; screen98.tga when all exist.
void chooseScreenshotName(char* name);
// Reads width x height pixels from the bottom-left corner of the read buffer and
// writes them to the next free name, whole or not at all; says why when it fails.
void captureScreenshot(int width, int height);
