// Numbered errors and the one recovery point.
//
// Error() formats the numbered text and never returns: it throws ErrorJump, which the main loop
// catches (the recovery point). A worker thread catches it at its entry and ends. Code between a
// raise and its catcher must let it pass: no catch (...) that swallows it.
#pragma once

struct ErrorJump {
    int number; // the error number; 0 is an abort that shows nothing
};

[[noreturn]] void Error(int number, ...);
