/*
 * Turns the major, minor, build and platform numbers of the system's version query into one
 * OSVersionCode; GetOSVersion feeds it the live numbers.
 */
#include "OSVersion.h"

namespace kv::installer {

int OSVersionFrom(unsigned major, unsigned minor, unsigned build, unsigned platform) {
  // Tested in this order; the first rule that holds decides.
  if (platform == 1 && major >= 4 && minor == 0) return osWin95;
  if (platform == 1 && major >= 4 && minor == 10) return osWin98;
  if (platform == 1 && major >= 4 && minor == 90) return osWinME;
  if (platform == 2 && major == 5 && minor == 0) return osWin2000;
  // XP and Server 2003 match on any platform but need their release build: 5.1 with build 2599
  // falls through to osOtherNT on NT.
  if (major == 5 && minor == 1 && build >= 2600) return osWinXP;
  if (major == 5 && minor == 2 && build >= 3790) return osWin2003;
  if (major == 6 && minor == 0) return osVista;
  if (major == 6 && minor == 1) return osWin7;
  if (major == 6 && minor == 2) return osWin8;
  // Any other NT numbers, such as 6.3 or 10.0, land here; a 9x platform with another minor gives
  // osUnknown.
  if (platform == 2) return osOtherNT;
  return osUnknown;
}

}  // namespace kv::installer
