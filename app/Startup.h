#pragma once
// The start-up guard: an exception that leaves start-up or the message loop
// is shown to the user with its message, and the program still exits with 0.
#include <QString>

#include <functional>

// Runs steps; an exception escaping them goes to showException with its
// message (empty for one that carries none). Returns the exit status, 0.
int RunGuarded(const std::function<void()>& steps, const std::function<void(const QString&)>& showException);
