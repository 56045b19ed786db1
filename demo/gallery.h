// The gallery: quern-demo started without arguments on a terminal shows the
// library to a person: the title screen, the working background and a main
// menu of the library's groups, each running the real routines.
#pragma once

namespace quern::demo {

// Runs the gallery on the console as it is set up (a terminal, or headless
// with scripted keys) until the user leaves with Esc or F10; returns the exit
// code, 0.
int runGallery();

}  // namespace quern::demo
