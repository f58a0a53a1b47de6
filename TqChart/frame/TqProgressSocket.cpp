/*
 * Gives the progress listener its out-of-line virtual destructor, which releases nothing.
 */
#include "TqChart/frame/TqProgressSocket.h"

CTqProgressSocket::~CTqProgressSocket() = default;
