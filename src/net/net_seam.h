// Interim networking entry points of start-up and shutdown: they do nothing until the socket
// table and push notifications land under these names.
#pragma once

void Network_FreeAllSockets();
void InitNetworkingFunctions();
void InitPushFunctions();
// The step's socket poll.
void Network_Process();
// Run at the start of each pass of the request list: the push-notification queue.
void Push_Process();
