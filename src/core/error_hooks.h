// What the error path needs of the subsystems above the core, which it cannot include: names for
// the error header, the graphics back end's dialog preparation, clearing input after an error,
// and the debugger's error send. Each owner installs its own when its module starts.
// Interim: until then the names are "<undefined>" (events "<Unknown Event>"), preparing the
// back end and clearing input do nothing, and no debugger takes errors.
#pragma once

// Input: clears all keyboard and mouse state, so keys held during an error dialog do not fire.
extern void (*IO_Clear)();
// Rooms: the room's name, "<undefined>" when there is no such room.
extern const char* (*Room_Name)(int room_index);
// Timelines: the time line's name, "<undefined>" when there is none. Waits for timelines
// (subsystem 14).
extern const char* (*TimeLine_GetName)(int time_line_index);
// Run loop: the long name of an event for messages ("Create Event", " Step Event0", ...).
extern const char* (*Event_GetName)(int event_type, int event_subtype);
// Run loop: the object's name, "<undefined>" when there is no such object.
extern const char* (*Object_GetName)(int object_index);
// Rendering back end: gets the screen ready for a modal dialog. The OpenGL back end has nothing to
// do there, so the default stays.
extern void (*Graphics_PrepareForDialog)();
// Debugger: sends an error text with a code (-1 for the error dialog's text) to the debugger.
// Waits for the debugger link (subsystem 17).
extern void (*Debug_SendError)(const char* text, int code);
