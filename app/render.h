// The render pass: the whole picture for the current parameters into image 0, shown by image
// gadget 0 over the whole of window 0.
#pragma once

#include <cstdint>

#include "app/parameters.h"

// Gives the picture as many pixels across and down as the window's logical size (pictureSize)
// scales to at the screen's resolution, so that it fills the window at any display scale.
void RenderFitToScreen(Parameters& parameters);

int32_t RenderPicture();  // always 0; a render that cannot start is skipped silently

// True while a window of the thread, gadget 0 after a render among them, still has a paint to
// handle (the picture last rendered is not yet on the screen), unless window 0 is minimised.
bool PicturePaintPending();
