// The bridges that open the colour page on a colour-correction node of the batch graph and the
// keyer page on a Keyer node, the 3D page on an Action node: the node's setup file loaded into the
// page's live record, the node's inputs handed over with readers that fetch them at any frame, and
// on the way back the setup saved under the node's setup name, the page's frame set to the one last
// shown and the graph above the node marked.
#pragma once

// "BatchCorrect": the colour page on the current node's owner (670 without a current node; a
// node of another kind, or one without a front input, opens nothing). Pushes the page unless
// told not to (the tests drive the return themselves).
void BatchCorrect(bool push = true);
// The reader of one input of the current node's owner at frame f (from 1) into the buffer: the
// graph below the input is made again only when the frame differs from the one last fetched.
// 0 when the input cannot be made; a missing back input is no failure.
int BatchFetchFront(int frame, void* buffer);
int BatchFetchBack(int frame, void* buffer);
int BatchFetchMatte(int frame, void* buffer);
// The colour page's return: the page's frame and the setup loaded there (null for none). The
// setup is saved unless the page was left through its end button's second state.
void BatchCorrectEnd(int frame, const char* setup);
// "BatchKeyer": the keyer page on the current node's owner, which needs its front, back and
// key-in inputs (670 without a current node; another kind opens nothing).
void BatchKeyer(bool push = true);
// The keyer page's return: the setup saved under the node's setup name (or the name the keyer's
// record took from a setup loaded there) unless the page was left through its end button's
// second state.
void BatchKeyerEnd(int frame);
// "BatchAction": the 3D page on the current node's owner over its back input, fetched by the
// page at any frame (670 without a current node; another kind, or no back input, opens nothing).
// The setup is loaded into a fresh total setup that the page holds until it is left.
void BatchAction(bool push = true);
// The 3D page's return: the setup saved under the node's setup name (or the name it was saved
// under there), the batch page at the back frame last fetched, the node's result shown.
void BatchActionEnd(int frame, const char* name);
// "BatchPlay": the destination clip (the clip the last run made) played on the play page, the
// output buffer kept in the page's work frame meanwhile and read back on the way back.
void BatchPlay();
void BatchPlayEnd();
// The correction and the key record the pages edit for the batch page (made on first use, disposed
// at shutdown).
void BatchBridgesUnInit();
