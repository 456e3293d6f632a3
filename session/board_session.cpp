#include "session/board_session.h"

#include "link/board_port.h"

#include <utility>

using namespace evalq74::link;
using namespace evalq74::status;

namespace evalq74::session {

BoardSession::BoardSession(ErrorSink errors, QObject* parent)
    : QObject(parent)
    , comm_(this)
    , link_(comm_)
    // Before any port opens: the tick's wake goes to the component at its Open.
    , polling_(link_, std::move(errors), this)
{
    comm_.setObjectName(QStringLiteral("Comm32"));
    ConfigureBoardPort(comm_);
}

BoardSession::~BoardSession()
{
    polling_.Stop();
    comm_.Close();
}

std::uint32_t BoardSession::Open(const QString& device)
{
    return OpenBoardPort(comm_, device);
}

} // namespace evalq74::session
