// Interim push-notification entry points: they do nothing until push notifications land under
// these names.
#pragma once

void InitPushFunctions();
// Run at the start of each pass of the request list: the push-notification queue.
void Push_Process();
