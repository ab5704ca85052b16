/* Prints how many pixels of the pointer's image, as the X server shows it where the
 * pointer is, are not fully transparent: 0 where the window under the pointer hides
 * the cursor. Read with the XFixes extension from the server itself, whatever the
 * program that owns the window believes. Exit status 1 when it cannot be read. */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    int eventBase, errorBase;
    XFixesCursorImage* image = NULL;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) image = XFixesGetCursorImage(display);
    if (!image) {
        XCloseDisplay(display);
        return 1;
    }
    long visible = 0;
    for (long i = 0; i < (long)image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xFF) ++visible; /* the alpha of each ARGB pixel */
    printf("%ld\n", visible);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
