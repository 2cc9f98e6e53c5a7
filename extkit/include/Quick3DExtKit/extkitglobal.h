// Export macro of libQuick3DExtKit; its C++ API lives in the namespace extkit.
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUICK3DEXTKIT_BUILD)
#  define QUICK3DEXTKIT_EXPORT Q_DECL_EXPORT
#else
#  define QUICK3DEXTKIT_EXPORT Q_DECL_IMPORT
#endif
