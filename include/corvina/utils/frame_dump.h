// Debug aid: the raw samples of one frame written beside the library file,
// enabled by an entry named "SaveImg" in the library's directory.
#ifndef CORVINA_FRAME_DUMP_H
#define CORVINA_FRAME_DUMP_H

#include <string>

#include <corvina/interface_records.h>

// Absolute, symlink-free directory of the loaded file that contains this
// library's code; empty when the loader or the file system cannot tell.
std::string GetDynamicLibraryPath();

// When "SaveImg" exists beside the library and index is 10, writes the
// frame's rows (stride padding skipped; both planes for YUV 4:2:0) as raw
// bytes to "frame_10" beside the library, replacing its content. The file is
// never opened through a symbolic link. Failures are reported on standard
// error only.
void Save_RunImg(_qv_video_frame_s frame, int index);

#endif  // CORVINA_FRAME_DUMP_H
