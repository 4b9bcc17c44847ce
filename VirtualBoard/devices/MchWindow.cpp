/*
 * Defines the scratch-pad as fully writable and maps the window at its fixed base.
 */
#include "devices/MchWindow.h"

namespace vboard {

MchWindow::MchWindow() : RegisterBlock(MCH_WINDOW_SIZE) {
    Define(MCH_SCRATCH_PAD, 64, 0, ~uint64_t{0});
}

void MchWindow::Attach(Bus& bus) {
    bus.MapMmio(MCH_WINDOW_BASE, MCH_WINDOW_SIZE, *this);
}

} // namespace vboard
