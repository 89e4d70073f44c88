# The Tape page: the device list names each "Tape" line of the configuration (a drive under
# /dev, or a plain file); Save picks a clip and copies its frames to the device in the
# background, Load picks a destination and reads the device's stream into a new clip there, and
# the lit items show which transfer runs; Abort stops one, keeping the frames loaded so far. The
# settings below apply to the device shown, and not while it transfers.

Menu Tape, Blank
	Button Title
	InActive Text
	Active Black
	Size 1260, 48
	Location 10, 966
	ProgramTitle

	Button Flat, FlatLit
	InActive Text
	Size 300, 44
	Location 10, 900
	TapeName

	Size 600, 44
	Location 320, 900
	Title Path %s
	TapeDeviceName

	Size 140, 44
	Location 10, 850
	Title Save
	TapeSave

	Location 160, 850
	Title Saving
	TapeSaveActive

	Location 310, 850
	Title Abort save
	TapeSaveAbort

	Location 10, 800
	Title Load
	TapeLoad

	Location 160, 800
	Title Loading
	TapeLoadActive

	Location 310, 800
	Title Abort load
	TapeLoadAbort

	Location 10, 750
	Title Frames
	Title Tar
	TapeFormat

	Location 160, 750
	Title File kind 0
	Title File kind 1
	TapeFileFormat

	Location 310, 750
	Title 8-bit RGB
	Tape40Compat

	Size 220, 44
	Location 460, 750
	Title Block %d
	TapeBlockSize Keypad

	Size 140, 44
	Location 10, 700
	Title Start %d
	TapeLoadStartFrame Keypad

	Location 160, 700
	Title Frames %d
	TapeLoadFrames Keypad

	Location 310, 700
	Title Centre
	Title Fit
	Title Fill
	TapeResize

	Location 460, 700
	Title Filtered
	Title Triangle
	Title Nearest
	TapeResizeFilter

	Button Flat, FlatLit
	Size 1260, 90
	Location 10, 220
	Reel , 0

	Location 10, 120
	Reel , 1

	Button Note
	InActive Text
	Size 760, 44
	Location 10, 10
	Message

	Button Flat, FlatLit
	InActive Text
	Size 120, 44
	Location 1150, 10
	PopMenu
	Title Return
	Box

	Location 1020, 10
	Title Confirm
	Confirm

	end
