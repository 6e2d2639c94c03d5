#!/usr/bin/python3
"""Loopback SMTP peers for the mail tests (Debian's python3 with python3-aiosmtpd and
python3-cryptography).

  smtp_peer.py makeca DIR              test CA and a server certificate for 127.0.0.1
  smtp_peer.py serve DIR PASSWORD [--tls CERT KEY] [--hold-ms N]
                                       aiosmtpd with AUTH LOGIN; every mail is parsed back with the
                                       email package into DIR/mail-N.json and DIR/mail-N-part-K.bin
                                       (--hold-ms: each message is answered N ms after its end)
  smtp_peer.py slow DIR BYTES TICK_MS [--rcvbuf N] [--tls CERT KEY] [--no-reply]
                    [--close-at STEP] [--truncate PATH AT TO] [--reply STEP TEXT]...
                    [--reply-hex STEP HEX]...
                    [--stall-at BYTES|end [--stall-end close|half-close|fin|reset|notify-reset|hold|
                                                       resume]
                     [--stall-ms MS] [--end-on-go] [--end-ms MS]] [--one-per-client]
                                       SMTP that reads each message BYTES per tick, one connection
                                       after another (--rcvbuf: the receive buffer; --no-reply:
                                       never answers the end of the message); DIR/slow.json counts
                                       the connections, the connections ended, the messages read
                                       whole and the messages accepted with 250, tells whether
                                       the first connection stalled (--stall-at) and lists the
                                       command lines each connection received.
                                       --close-at: the first connection ends right after STEP:
                                       handshake (TLS), greeting, ehlo, auth, user, pass, mail,
                                       rcpt, data (its 354), body (part of the message read),
                                       message (all of it read, no reply), accepted (its 250),
                                       quit (its 221). A reply and the close leave in one segment,
                                       a TLS close with its close_notify.
                                       --truncate: once AT bytes of a message have arrived, the
                                       file PATH is cut to TO bytes and the rest is read at once.
                                       --reply: STEP (greeting, ehlo, auth, user, pass, mail,
                                       rcpt, data, accepted, quit) is answered with TEXT, sent as
                                       one piece, in every connection.
                                       --reply-hex: as --reply, with the bytes written in hex
                                       (a NUL cannot stand in an argument).
                                       --stall-at: the first connection stops reading the message
                                       once BYTES of it have arrived (end: once all of it has,
                                       without a reply); --stall-ms later (default 0) it ends the
                                       connection as --stall-end says, while the next connections
                                       are served:
                                         close: over TLS its close_notify, then the close (a reset
                                           when data is left unread);
                                         half-close: over TLS its close_notify, its side's end
                                           (shutdown, a FIN), then the close;
                                         fin: its side's end (a FIN) without a close_notify,
                                           then the close;
                                         reset: a close with SO_LINGER 0, at once;
                                         notify-reset: over TLS its close_notify, then a close with
                                           SO_LINGER 0;
                                         hold: the connection stays open for good (the default);
                                         resume: waits until the file DIR/resume exists and then
                                           reads on and answers as if nothing had happened (the
                                           next connections wait meanwhile).
                                       --end-on-go: the end waits until the file DIR/go exists.
                                       --end-ms: the pause before the close that follows a
                                       close_notify or a FIN (default 0).
                                       --one-per-client: while a conversation runs, a further
                                       connection is answered "421 4.7.0 ..." (ONE_PER_CLIENT) and
                                       closed, as a server that allows one connection per address
                                       does; the conversation counts as ended once its server has
                                       sent its last reply or begun its end. DIR/slow.json counts
                                       these as "refused", apart from "connections".

Each server writes its port to DIR/port once it listens and runs until it is killed.
"""
# Only what every server needs is imported here: a peer starts often, on a busy machine too.
import json
import os
import socket
import struct
import sys
import threading
import time

# What a server that allows one connection per address answers a second one.
ONE_PER_CLIENT = b'421 4.7.0 slow.test Too many connections from your address\r\n'


def write_port(directory, port):
    tmp = os.path.join(directory, 'port.tmp')
    with open(tmp, 'w') as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(directory, 'port'))


def makeca(directory):
    import datetime
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    import ipaddress

    now = datetime.datetime.utcnow()
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'Mail Test CA')])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name)
          .public_key(ca_key.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(now - datetime.timedelta(days=1))
          .not_valid_after(now + datetime.timedelta(days=30))
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
          .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                       key_encipherment=False, data_encipherment=False,
                                       key_agreement=False, key_cert_sign=True, crl_sign=True,
                                       encipher_only=False, decipher_only=False), critical=True)
          .sign(ca_key, hashes.SHA256()))
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, '127.0.0.1')]))
            .issuer_name(ca_name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address('127.0.0.1')), x509.DNSName('localhost')]),
                critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(ca_key, hashes.SHA256()))
    pem = serialization.Encoding.PEM
    with open(os.path.join(directory, 'ca.pem'), 'wb') as f:
        f.write(ca.public_bytes(pem))
    with open(os.path.join(directory, 'server.pem'), 'wb') as f:
        f.write(cert.public_bytes(pem))
    with open(os.path.join(directory, 'server-key.pem'), 'wb') as f:
        f.write(key.private_bytes(pem, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def record(directory, number, session, envelope, logins):
    import email
    import email.policy
    raw = envelope.original_content
    with open(os.path.join(directory, 'mail-%d.eml' % number), 'wb') as f:
        f.write(raw)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    sender = msg['from'].addresses[0]
    parts = []
    for k, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
        name = 'mail-%d-part-%d.bin' % (number, k)
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(part.get_payload(decode=True) or b'')
        parts.append({'type': part.get_content_type(), 'filename': part.get_filename(),
                      'charset': part.get_content_charset(),
                      'encoding': part.get('content-transfer-encoding'), 'file': name})
    info = {
        'ehlo': session.host_name, 'logins': logins, 'mail_from': envelope.mail_from,
        'rcpt_tos': envelope.rcpt_tos, 'subject': str(msg['subject']),
        'from_name': sender.display_name, 'from_address': sender.addr_spec, 'to': str(msg['to']),
        'defects': [type(d).__name__ for p in msg.walk() for d in p.defects],
        'longest_line': max(len(line) for line in raw.split(b'\r\n')),
        'bare_lf': raw.replace(b'\r\n', b'').count(b'\n'), 'parts': parts,
    }
    tmp = os.path.join(directory, 'mail-%d.tmp' % number)
    with open(tmp, 'w') as f:
        json.dump(info, f)
    os.rename(tmp, os.path.join(directory, 'mail-%d.json' % number))


def serve(directory, password, tls, hold_ms):
    import asyncio
    import ssl
    from aiosmtpd.smtp import SMTP, AuthResult

    logins = []
    count = [0]

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode('utf-8', 'replace')
        secret = auth_data.password.decode('utf-8', 'replace')
        logins.append(login)
        # handled=False: aiosmtpd then answers a refusal with 535 itself.
        return AuthResult(success=(mechanism == 'LOGIN' and secret == password), handled=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            if hold_ms:
                await asyncio.sleep(hold_ms / 1000.0)
            record(directory, count[0], session, envelope, list(logins))
            count[0] += 1
            return '250 OK'

    context = None
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)  # no client certificates to verify
        context.load_cert_chain(tls[0], tls[1])
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return SMTP(Handler(), hostname='peer.test', authenticator=authenticator,
                    auth_require_tls=False, auth_required=True, data_size_limit=None, loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, host='127.0.0.1', port=0, ssl=context))
    write_port(directory, server.sockets[0].getsockname()[1])
    loop.run_forever()


def slow(directory, rate, tick_ms, options):
    """Serves one connection after another, reading each message at RATE bytes per tick."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if options.rcvbuf:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, options.rcvbuf)
    listener.bind(('127.0.0.1', 0))
    listener.listen(4)
    context = None
    if options.tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)  # no client certificates to verify
        context.load_cert_chain(options.tls[0], options.tls[1])
    write_port(directory, listener.getsockname()[1])
    state = {'connections': 0, 'ended': 0, 'messages': 0, 'accepted': 0, 'received': [],
             'truncated': False, 'lines': [], 'refused': 0}
    held = []
    lock = threading.Lock()
    turn = Turn()

    def publish():
        with lock:
            # One step of the encoder, which another thread's change cannot interleave.
            text = json.dumps(state)
            tmp = os.path.join(directory, 'slow.tmp')
            with open(tmp, 'w') as f:
                f.write(text)
            os.rename(tmp, os.path.join(directory, 'slow.json'))

    def refuse(conn):
        try:
            if context:
                conn = context.wrap_socket(conn, server_side=True)
            # Counted before the client can read the refusal, as the messages are before their reply.
            with lock:
                state['refused'] += 1
            publish()
            conn.sendall(ONE_PER_CLIENT)
            hang_up(conn)
        except (OSError, EOFError):
            conn.close()

    while True:
        conn, _ = listener.accept()
        if options.one_per_client and turn.taken():
            threading.Thread(target=refuse, args=(conn,), daemon=True).start()
            continue
        state['connections'] += 1
        state['lines'].append([])
        publish()
        # Only the first conversation ends early or stalls; the next ones run to their end.
        first = state['connections'] == 1
        end_turn = turn.take()
        if options.one_per_client:
            threading.Thread(target=converse, args=(conn, context, rate, tick_ms, options, state, publish,
                                                    held, end_turn, first),
                             daemon=True).start()
        else:
            converse(conn, context, rate, tick_ms, options, state, publish, held, end_turn, first)


class Turn:
    """Whose conversation runs, for --one-per-client."""

    def __init__(self):
        self.lock = threading.Lock()
        self.owner = None

    def take(self):
        owner = object()
        with self.lock:
            self.owner = owner

        def release():
            with self.lock:
                if self.owner is owner:
                    self.owner = None
        return release

    def taken(self):
        with self.lock:
            return self.owner is not None


def converse(conn, context, rate, tick_ms, options, state, publish, held, end_turn, first):
    close_at = options.close_at if first else None
    stall_at = options.stall_at if first else None
    try:
        if context:
            conn = context.wrap_socket(conn, server_side=True)
        if close_at == 'handshake':
            raise Closed(conn)
        serve_slowly(conn, rate, tick_ms, options, state, publish, close_at, stall_at, end_turn)
    except Closed as closed:
        end_turn()
        hang_up(closed.conn)
    except Stalled as stalled:
        state['stalled'] = True
        publish()
        if options.stall_ms:
            time.sleep(options.stall_ms / 1000.0)
        while options.end_on_go and not os.path.exists(os.path.join(options.dir, 'go')):
            time.sleep(0.02)
        end_turn()
        if options.stall_end in ('close', 'half-close', 'fin', 'notify-reset'):
            if options.stall_end != 'fin':
                end_session(stalled.conn)
            if options.stall_end in ('half-close', 'fin'):
                # An SSLSocket's shutdown() ends the TCP side alone, without a close_notify.
                stalled.conn.shutdown(socket.SHUT_WR)
            if options.end_ms:
                time.sleep(options.end_ms / 1000.0)
            if options.stall_end == 'notify-reset':
                stalled.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            stalled.conn.close()
        elif options.stall_end == 'reset':
            stalled.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            stalled.conn.close()
        else:
            held.append(stalled.conn)
            conn = None
    except (OSError, EOFError):  # ssl.SSLError is an OSError
        pass
    finally:
        end_turn()
        if conn is not None:
            conn.close()
        state['ended'] += 1
        publish()


class Closed(Exception):
    def __init__(self, conn):
        super().__init__()
        self.conn = conn


class Stalled(Exception):
    def __init__(self, conn):
        super().__init__()
        self.conn = conn


def end_session(conn):
    """Over TLS, sends the close_notify: the session ends, the connection stays."""
    ssl = sys.modules.get('ssl')
    if ssl and isinstance(conn, ssl.SSLSocket):
        try:
            conn.setblocking(False)
            conn.unwrap()
        except (OSError, ValueError):
            pass


def hang_up(conn):
    """Ends the connection at once: a TLS close_notify first, and out with what is corked."""
    end_session(conn)
    conn.close()


def serve_slowly(conn, rate, tick_ms, options, state, publish, close_at, stall_at, end_turn):
    buffer = b''

    def reply(text, step):
        text = options.replies.get(step, text)
        if step == 'quit' or step == close_at:
            # The last reply: once the client can read it, the conversation counts as ended.
            end_turn()
        if step == close_at:
            # The reply, the close_notify and the FIN leave together.
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
            conn.sendall(text)
            raise Closed(conn)
        conn.sendall(text)

    def line():
        nonlocal buffer
        while b'\r\n' not in buffer:
            chunk = conn.recv(4096)
            if not chunk:
                raise EOFError()
            buffer += chunk
        text, _, buffer = buffer.partition(b'\r\n')
        state['lines'][-1].append(text.decode('latin-1'))
        publish()
        return text

    reply(b'220 slow.test ESMTP\r\n', 'greeting')
    line()
    reply(b'250-slow.test\r\n250 AUTH LOGIN\r\n', 'ehlo')
    line()
    reply(b'334 VXNlcm5hbWU6\r\n', 'auth')
    line()
    reply(b'334 UGFzc3dvcmQ6\r\n', 'user')
    line()
    reply(b'235 ok\r\n', 'pass')
    line()
    reply(b'250 ok\r\n', 'mail')
    line()
    reply(b'250 ok\r\n', 'rcpt')
    line()
    reply(b'354 go ahead\r\n', 'data')
    received = len(buffer)
    data = buffer
    stall_at_end = stall_at == 'end'
    if stall_at_end:
        stall_at = None
    while not data.endswith(b'\r\n.\r\n'):
        if stall_at is not None and received >= stall_at:
            if options.stall_end != 'resume':
                raise Stalled(conn)
            # Whatever the client does meanwhile stays in the kernels' queues until the test says.
            state['stalled'] = True
            publish()
            while not os.path.exists(os.path.join(options.dir, 'resume')):
                time.sleep(0.02)
            stall_at = None
        if tick_ms:
            time.sleep(tick_ms / 1000.0)
        chunk = conn.recv(rate if stall_at is None else min(rate, stall_at - received))
        if not chunk:
            raise EOFError()
        received += len(chunk)
        data = data[-8:] + chunk
        if close_at == 'body':
            raise Closed(conn)
        if options.truncate and not state['truncated'] and received >= options.truncate[1]:
            os.truncate(options.truncate[0], options.truncate[2])
            state['truncated'] = True
            publish()
            rate, tick_ms = 1 << 20, 0
    if stall_at_end:
        raise Stalled(conn)
    state['messages'] += 1
    state['received'].append(received)
    publish()
    if close_at == 'message':
        raise Closed(conn)
    if options.no_reply:
        # The whole message is here; the reply never comes. Wait for the client to give up.
        while conn.recv(4096):
            pass
        return
    if 'accepted' not in options.replies:
        state['accepted'] += 1
        publish()
    reply(b'250 queued\r\n', 'accepted')
    line()
    reply(b'221 bye\r\n', 'quit')


if __name__ == '__main__':
    command = sys.argv[1]
    if command == 'makeca':
        makeca(sys.argv[2])
    elif command == 'serve':
        import argparse
        parser = argparse.ArgumentParser(prog='smtp_peer.py serve')
        parser.add_argument('dir')
        parser.add_argument('password')
        parser.add_argument('--tls', nargs=2, metavar=('CERT', 'KEY'))
        parser.add_argument('--hold-ms', type=int, default=0)
        args = parser.parse_args(sys.argv[2:])
        serve(args.dir, args.password, args.tls, args.hold_ms)
    elif command == 'slow':
        import argparse
        parser = argparse.ArgumentParser(prog='smtp_peer.py slow')
        parser.add_argument('dir')
        parser.add_argument('rate', type=int)
        parser.add_argument('tick_ms', type=int)
        parser.add_argument('--rcvbuf', type=int, default=0)
        parser.add_argument('--tls', nargs=2, metavar=('CERT', 'KEY'))
        parser.add_argument('--no-reply', action='store_true')
        parser.add_argument('--close-at', choices=['handshake', 'greeting', 'ehlo', 'auth', 'user', 'pass',
                                                   'mail', 'rcpt', 'data', 'body', 'message', 'accepted',
                                                   'quit'])
        parser.add_argument('--truncate', nargs=3, metavar=('PATH', 'AT', 'TO'))
        parser.add_argument('--reply', nargs=2, action='append', default=[], metavar=('STEP', 'TEXT'))
        parser.add_argument('--reply-hex', nargs=2, action='append', default=[], metavar=('STEP', 'HEX'))
        parser.add_argument('--stall-at', type=lambda text: text if text == 'end' else int(text))
        parser.add_argument('--stall-end', choices=['close', 'half-close', 'fin', 'reset', 'notify-reset',
                                                    'hold', 'resume'], default='hold')
        parser.add_argument('--stall-ms', type=int, default=0)
        parser.add_argument('--end-on-go', action='store_true')
        parser.add_argument('--end-ms', type=int, default=0)
        parser.add_argument('--one-per-client', action='store_true')
        args = parser.parse_args(sys.argv[2:])
        args.replies = {step: os.fsencode(text) for step, text in args.reply}
        args.replies.update({step: bytes.fromhex(text) for step, text in args.reply_hex})
        if args.truncate:
            args.truncate = [args.truncate[0], int(args.truncate[1]), int(args.truncate[2])]
        slow(args.dir, args.rate, args.tick_ms, args)
    else:
        sys.exit('unknown command')
