// Everything of the platform core in one include.
#pragma once

#include "platform/core/AfxColl.h"
#include "platform/core/AfxException.h"
#include "platform/core/AfxFile.h"
#include "platform/core/AfxGeometry.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PathUtil.h"
#include "platform/core/Registry.h"
#include "platform/core/Resources.h"
#include "platform/core/WinTypes.h"
