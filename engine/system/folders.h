// Listings of folders, volumes and serial ports, free disk space and temporary names.
#pragma once

#include <string>

class KXExecPoint;
struct IO_header;

// The listing of the default folder into the exec point, one entry a line: the files (files
// true) or ".." followed by the sub-folders. Names are native text with "/" shown as ":". The
// detailed form gives each entry as "name,size,resource size,created,modified,accessed,backed
// up,owner,group,permissions,creator and type" with the name URL-encoded (the ".." line stays
// bare). A folder that cannot be read gives an empty listing.
void KXS_getentries(KXExecPoint &ep, bool files, bool detailed);
// The mount points of the mounted volumes, one a line: "/" and every volume on a device; false
// when the system's table of mounts cannot be read.
bool KXS_getdrives(KXExecPoint &ep);
// The serial ports, one a line as "name,dial-in device,call-out device"; false with the result
// "error N" (the system error number) when they cannot be listed.
bool KXS_getdevices(KXExecPoint &ep);
// Free bytes on the volume of the default folder; 0 when that cannot be found.
double KXS_getfreediskspace();
// A path in the temporary folder ($TMPDIR, else /tmp; made when missing) that names nothing yet:
// "tmpN" with a counter that moves past every name it hands out, so each call gives a new name.
// The text belongs to this function until its next call.
const char *KXS_tmpnam();
// A new file in the same temporary folder, made at once and exclusively (never an existing file
// nor a link planted in its place), under a name no one can guess and readable by the user
// alone: a stream to write it, its path (native text) in path; null when it cannot be made.
IO_header *KXS_createtemp(std::string &path);
