// The video export: the flight of ReplayFlight rendered once at the fixed time step of
// Replay.fps, with Replay's method and size, into Replay.exportTarget.
#pragma once

// Frame k shows the flight k / fps seconds after its start, whatever the real frame
// rate: the Scene runs on a clock that advances one frame's time per frame. Writes a
// progress line on standard error; message boxes go there too, answered as no. The
// exit code: 0 when the whole video was written, 1 otherwise.
int runVideoExport();
