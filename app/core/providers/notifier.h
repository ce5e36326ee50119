#pragma once

#include <QObject>

namespace qv {

// Base of the notifier providers' objects: a state holder that announces every change.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// A notifier with a value state that is replaced whole.
template <class S> class StateNotifier : public Notifier {
public:
    explicit StateNotifier(S initial)
        : m_state(std::move(initial))
    {
    }
    const S& state() const { return m_state; }

protected:
    void setState(S state)
    {
        m_state = std::move(state);
        Q_EMIT changed();
    }

private:
    S m_state;
};

} // namespace qv
