/*
 * Mixes colours channel by channel and stores them in a picture as clamped bytes.
 */
#include "image_files.h"

#include "noise.h"

uint8_t toByte(double value)
{
    // The half makes the truncating cast round: 0.5 gives 128.
    double scaled = value * 255 + 0.5;
    if (scaled < 0) return 0;
    if (scaled > 255) return 255;
    return static_cast<uint8_t>(scaled);
}

Colour blend(Colour a, Colour b, double t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

void Picture::set(int x, int y, Colour c)
{
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
}
