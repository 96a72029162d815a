// The special folders: the system's named folders, found by name or by their 4-character type.
// On this system they are the XDG user folders, the home folder and the temporary folder:
//   Desktop (desk)      XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop (when it exists)
//   Documents (docs)    XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents (made if missing)
//   Preferences (pref)  $XDG_CONFIG_HOME, else ~/.config (made if missing)
//   Temporary (temp)    $TMPDIR, else /tmp (made if missing)
//   Home (cusr)         $HOME, else the user's home folder from the password database
//   Fonts (font)        the first existing "fonts" folder of $XDG_DATA_HOME and $XDG_DATA_DIRS
//   Apple (amnu), Control (ctrl), Extension (extn), System (macs): none on this system.
#pragma once

class KXExecPoint;

// The exec point's text is a folder name (without regard to case) or a 4-character folder type;
// it becomes the folder's native path. An unknown or missing folder empties it and sets the
// result to "folder not found".
void KXS_getspecialfolder(KXExecPoint &ep);
