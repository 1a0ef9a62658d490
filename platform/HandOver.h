#pragma once
// Track hand-over from the host tracking program, carried over a local
// socket.
//
// The host hands a track to the window as one message: a device number
// (dwData) and a block of bytes (cbData bytes at lpData). Here the message
// travels on its own connection of the socket named in HandOverSocket.h, in
// the layout of HandOverFraming.h; the window's server (HandOverServer.h)
// answers with the message's result, which the host's client
// (HandOverClient.h) waits for. The block's records and its size limit are
// in HandOverBlock.h; the builder's texts (builder/Texts.h) put the window's
// refusals in words.
#include "platform/HandOverBlock.h"
#include "platform/HandOverClient.h"
#include "platform/HandOverFraming.h"
#include "platform/HandOverServer.h"
#include "platform/HandOverSocket.h"
