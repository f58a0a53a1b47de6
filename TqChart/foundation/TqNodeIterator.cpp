/*
 * Defines the iterator's destructor out of line, anchoring its virtual table here.
 */
#include "TqChart/foundation/TqNodeIterator.h"

CTqNodeIterator::~CTqNodeIterator() = default;
