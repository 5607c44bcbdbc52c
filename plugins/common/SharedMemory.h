// The channel list of one library: plain functions that address a shared-memory channel by its
// index in the list. Every library that links this module has its own list, empty when loaded.
// A bad index (negative, or not below the number of channels) or an element outside its channel
// is ignored: sets and copies do nothing and a get returns -1.0.
#ifndef TOVREK_PLUGINS_SHAREDMEMORY_H
#define TOVREK_PLUGINS_SHAREDMEMORY_H

// Opens channel `channelNumber` of `count` doubles and appends it; its index, or -1 (reported)
// when no channel could be appended.
int SharedCreate(int channelNumber, int count);
// Closes every channel and empties the list.
void SharedClearAll();
// Element of the channel's local buffer.
void SharedSet(int index, int element, double value);
double SharedGet(int index, int element);
// Copies the channel from shared memory into its local buffer, or the other way, under its lock.
// The copies of the list wait for partners holding the locks kSharedStepWaitUs (1 ms) in all in
// each step of the library's block: each call the program makes into the block's init, step or
// exit function starts with the whole 1 ms, without the block doing anything for it. A channel that
// found its lock busy does not wait again until a copy gets it.
void SharedRead(int index);
void SharedWrite(int index);
// Starts a new step by hand, for copies made outside the program's calls into the block (a test
// or a tool driving the functions itself); a block run by the program never needs it.
void SharedNewStep();

#endif
