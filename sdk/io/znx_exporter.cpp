/*
 * Holds only the ZNX_OBJECT_IMPLEMENT expansion that pairs with the header's ZNX_OBJECT_DECLARE.
 */
#include "sdk/io/znx_exporter.h"

ZNX_OBJECT_IMPLEMENT(ZnxExporter)
