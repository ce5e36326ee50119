/*
 * Starts the chain on a finished tail, so the first step waits for nothing.
 */
#include "core/serial_chain.h"

namespace qv {

SerialChain::SerialChain()
    : m_tail(std::make_shared<detail::Completion>())
{
    m_tail->finished = true;
}

QCoro::Task<void> SerialChain::idle() const
{
    return detail::awaitCompletion(m_tail);
}

} // namespace qv
