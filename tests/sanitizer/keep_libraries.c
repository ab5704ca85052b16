/* Preloaded into the sanitizer runs: libraries are never unloaded, so that the leak
 * report can still name the graphics and windowing libraries SDL and the GL driver
 * load at run time, and tests/sanitizer/lsan.supp can match them. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
