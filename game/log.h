// The game's own information lines in its log, as a screenshot saved: written
// as raylib writes its own ("INFO: " and the text, on standard output), but
// whatever raylib's log level, which keeps raylib's information lines out of
// the log unless the player asks for them with --verbose. The game's warnings
// and errors go through raylib's TraceLog, which always logs those.
#pragma once

namespace game {

// One line: "INFO: " and `text` (one line, without its "\n"; raylib's
// TextFormat makes one as TraceLog's format does).
void log_info(const char* text);

} // namespace game
