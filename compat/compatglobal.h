// Export macro of libQuick3DCompat and the namespace its C++ API lives in.
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUICK3DCOMPAT_BUILD)
#  define QUICK3DCOMPAT_EXPORT Q_DECL_EXPORT
#else
#  define QUICK3DCOMPAT_EXPORT Q_DECL_IMPORT
#endif
