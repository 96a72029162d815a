// hostName, hostAddress, peerAddress, hostAddressToName, hostNameToAddress, DNSServers,
// openSockets, urlStatus, cachedURLs.

#include "netfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "object.h"
#include "parameter.h"
#include "sockets.h"
#include "stack.h"
#include "variable.h"

#include <cstring>
#include <string>

// Answers script queries about the network by three routes: calls into the socket layer, a script
// run on the default stack, and messages sent to the current object. Functions with an argument
// parse it into an expression they own, evaluate it into ep and then replace ep with the answer.
// The routes through scripts hand their answer back in the shared KXresult, which has to be
// fetched into ep straight after the call.
Exec_stat KXHostName::eval(KXExecPoint &ep)
{
    KXS_hn(ep);
    return ES_NORMAL;
}

KXSocketAddress::~KXSocketAddress()
{
    delete socket;
}

Parse_stat KXSocketAddress::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &socket, the) != PS_NORMAL)
        return KXE_parseerror(peer ? PE_PEERADDRESS_BADSOCKET : PE_HOSTADDRESS_BADSOCKET, sp);
    return PS_NORMAL;
}

Exec_stat KXSocketAddress::eval(KXExecPoint &ep)
{
    if (socket->eval(ep) != ES_NORMAL)
        return KXE_execerror(peer ? EE_PEERADDRESS_BADSOCKET : EE_HOSTADDRESS_BADSOCKET, line, column);
    const KXString &s = ep.getsvalue();
    std::string name = s.tostd();
    uint16_t index;
    if (!IO_findsocket(name.c_str(), index)) {
        // An unknown name is an ordinary answer, not a script error, so the script carries on.
        // sizeof counts the terminating zero, hence the minus 1.
        static const char notopen[] = "not an open socket";
        ep.copysvalue(notopen, uint32_t(sizeof notopen - 1));
        return ES_NORMAL;
    }
    if (peer)
        KXS_pa(ep, KXsockets[index]);
    else
        KXS_ha(ep, KXsockets[index]);
    return ES_NORMAL;
}

KXHostLookup::~KXHostLookup()
{
    delete source;
}

Parse_stat KXHostLookup::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(toname ? PE_HOSTATON_BADADDRESS : PE_HOSTNTOA_BADNAME, sp);
    return PS_NORMAL;
}

Exec_stat KXHostLookup::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(toname ? EE_HOSTATON_BADADDRESS : EE_HOSTNTOA_BADNAME, line, column);
    // ep is the sole argument, so the evaluated address or name must still be in it when the
    // lookup starts.
    if (toname)
        KXS_aton(ep);
    else
        KXS_ntoa(ep);
    return ES_NORMAL;
}

Exec_stat KXDNSServers::eval(KXExecPoint &ep)
{
    // Resets the result first, so that without a default stack an older result is not returned as
    // the server list.
    KXU_setresult(nullptr);
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->domess("repeat for each line l in url \"binfile:/etc/resolv.conf\";"
                                  "if word 1 of l is \"nameserver\" then put word 2 of l & cr after it;"
                                  " end repeat;delete last char of it; return it");
    if (KXresult == nullptr)
        ep.clear();
    else
        KXresult->value.fetch(ep);
    return ES_NORMAL;
}

Exec_stat KXOpenSockets::eval(KXExecPoint &ep)
{
    char *names = IO_opensocketnames();
    // strlen needs a non-null, terminated list here, even when no socket is open.
    ep.grabbuffer(names, uint32_t(strlen(names)));
    return ES_NORMAL;
}

KXUrlStatus::~KXUrlStatus()
{
    delete url;
}

Parse_stat KXUrlStatus::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &url, the) != PS_NORMAL)
        return KXE_parseerror(PE_URLSTATUS_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXUrlStatus::eval(KXExecPoint &ep)
{
    if (url->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_URLSTATUS_BADURL, line, column);
    KXParameter param;
    // The URL must have been evaluated into ep by now, because the message's parameter takes its
    // value from there.
    param.set_argument(ep);
    if (ep.getobject() != nullptr)
        ep.getobject()->message("getURLStatus", &param, false, true);
    if (KXresult == nullptr)
        ep.clear();
    else
        KXresult->value.fetch(ep);
    return ES_NORMAL;
}

Exec_stat KXCachedUrls::eval(KXExecPoint &ep)
{
    if (ep.getobject() != nullptr)
        ep.getobject()->message("getCachedURLs", nullptr, false, true);
    if (KXresult == nullptr)
        ep.clear();
    else
        KXresult->value.fetch(ep);
    return ES_NORMAL;
}
