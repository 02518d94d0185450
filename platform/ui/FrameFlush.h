// The backend's side of the forms' changed areas: one flush of every form
// (TApplication::FlushFrames) queued on its event loop, however many areas
// change before it runs.
#pragma once

void QueueFrameFlush();
