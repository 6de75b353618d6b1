#pragma once

// Whether the window system blends translucent windows with what lies behind them. Without it
// (a plain X server with no compositing manager) the clear parts of a translucent window show
// black, so rounded windows cut their shape out instead.
namespace WindowCompositing {

bool isActive();

} // namespace WindowCompositing
