#pragma once
// The start-up guard: an exception that leaves start-up or the message loop
// is shown to the user with its message, and the program still exits with 0.
#include <QString>

class QCoreApplication;

#include <functional>

// Runs steps; an exception escaping them goes to showException with its
// message (empty for one that carries none). Returns the exit status, 0.
int RunGuarded(const std::function<void()>& steps, const std::function<void(const QString&)>& showException);

// Every text of ours is Russian, so the toolkit's own texts (the open and save
// dialogs, message boxes) are too, whatever the desktop's language: loads the
// toolkit's Russian catalogue into app. Returns false where it is not
// installed, and the dialogs then speak the toolkit's English.
bool InstallToolkitTranslations(QCoreApplication& app);
