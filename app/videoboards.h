// Fills the hooks of video boards 1 and 2 (start-up, before the video module's second init).
#pragma once

void InstallVideoBoards();
