#pragma once
// Label9's texts that depend on no toolkit: the short form of a text too long
// for its room, and why the track hand-over could not start.
#include "platform/HandOverSocket.h"

#include <string>

// Label9's line when hand-over cannot start: why, in a few words.
std::string HandOverProblemText(platform::HandOverProblem problem);
// The form Label9 shows of a status text too long for its room (the text
// itself when there is no shorter one); the tooltip keeps the whole text.
std::string ShortAlertText(const std::string& text);
