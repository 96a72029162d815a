// The network functions: the host's name, the addresses of sockets, name resolution, the name
// servers, the open sockets, and the URL state that the URL scripts keep.
#pragma once

#include "function.h"

// hostName: the machine's host name.
class KXHostName : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// hostAddress(socket), peerAddress(socket): the local or remote address of an open socket,
// dotted; "not an open socket" when no socket has that name.
class KXSocketAddress : public KXFunction
{
  public:
    explicit KXSocketAddress(bool peer) : peer(peer) {}
    ~KXSocketAddress() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    bool peer;
    KXExpression *socket = nullptr; // owned
};

class KXHostAddress : public KXSocketAddress
{
  public:
    KXHostAddress() : KXSocketAddress(false) {}
};

class KXPeerAddress : public KXSocketAddress
{
  public:
    KXPeerAddress() : KXSocketAddress(true) {}
};

// hostAddressToName(address), hostNameToAddress(name): reverse and forward look-ups.
class KXHostLookup : public KXFunction
{
  public:
    explicit KXHostLookup(bool toname) : toname(toname) {}
    ~KXHostLookup() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    bool toname;
    KXExpression *source = nullptr; // owned
};

class KXHostAtoN : public KXHostLookup
{
  public:
    KXHostAtoN() : KXHostLookup(true) {}
};

class KXHostNtoA : public KXHostLookup
{
  public:
    KXHostNtoA() : KXHostLookup(false) {}
};

// DNSServers: the name servers of the resolver's file, one a line.
class KXDNSServers : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// openSockets: the names of the open sockets, one a line.
class KXOpenSockets : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// urlStatus(url): what the handler of "getURLStatus" leaves in the result.
class KXUrlStatus : public KXFunction
{
  public:
    ~KXUrlStatus() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *url = nullptr; // owned
};

// cachedURLs: what the handler of "getCachedURLs" leaves in the result.
class KXCachedUrls : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
