// The command languages of sim-recorder's families, each acting on the shared transport
// (ddrdeck.h). A command the family does not know is never acted on.
#pragma once

#include <string>

namespace ddrfamily {

// The text-line recorders (ddrtextline.cpp). On the serial line: every byte echoed, a line acted
// on at its carriage return, "where" answered with the frame on a line of its own, a line not
// known answered "ERROR" on a line; version 1.3 takes and gives frame numbers doubled. The line
// is heard only at baud, 8 data bits, even parity, two stop bits.
bool StartTextLine(const std::string& link, unsigned baud, double version, std::string* why);
// The network model's remote commands over the shell service: the command's output, or "" when
// the recorder does not know the command.
std::string TextLineRemote(const std::string& command);

// The key-panel recorder (ddrkeypanel.cpp): key messages on the serial line (heard only at
// 19200 baud, 8 data bits, no parity, one stop bit, modem lines honoured), nothing ever
// sent back; and its network text form, a reply for each line ("" when not known).
bool StartKeyPanel(const std::string& link, std::string* why);
std::string KeyPanelText(const std::string& line);
// The panel's own state beyond the transport, for the control socket: "input I ref R menu M".
std::string KeyPanelState();

// The login-service recorder's command lines (ddrlogin.cpp): the reply, "" when not known.
std::string LoginCommand(const std::string& line);
// The field recorder's command texts (ddrfield.cpp), through its SCSI command channel and its
// login lines: true when acted on.
bool FieldCommand(const std::string& text);

} // namespace ddrfamily
