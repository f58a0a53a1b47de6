// Where the suite is installed.
//
// The install root is the folder named by the environment variable
// NORHAVEN_INSTALL_ROOT; without it, "/opt/norhaven/". The root always ends
// in '/'.
#pragma once

class CNorhavenConfigFiles {
 public:
  // Writes the install root of the product area into `buffer` (260 bytes
  // unless told otherwise). Returns 1, or 0 with an empty buffer when the
  // root does not fit.
  static int GetInstallRoot(int productArea, char* buffer, int bufferSize = 260);
};
