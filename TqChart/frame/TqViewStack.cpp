#include "TqViewStack.h"

CTqViewStack::~CTqViewStack() = default;
