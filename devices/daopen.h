// Opening the data-archive card: its bus and address from the configuration, the 4 MB window
// and the twelve pointers into it, the executives when the card does not answer, the card
// logic for the format and the deck's timing parameters.
#pragma once

// Card modes: 0 video, 1 data, 2 third mode (each configures the volume's format), 3 keeps the
// card's format. resetOnly maps and resets the card and stops there.
int host_To_Card_Open_Hardware(int cardMode, int resetOnly);
int mapCard(); // maps the window and sets the pointers only
// Whether the configured card answers on its bus (its link opens and its window maps), asked
// over a link of its own without a reset: 1 or 0. The library's state is not touched, so a
// card another program is using, or a volume mounted here, is not disturbed by the question.
int hlCardAnswers();
int cardSet422Parameters();
