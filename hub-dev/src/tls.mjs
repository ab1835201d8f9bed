// https for phones on the local network: browsers give the page the crypto it
// needs to link by code only on a secure page. hub-dev makes its own
// certificate once with the openssl command, names this machine's host name
// and network addresses in it, and keeps it in its data folder. A certificate
// that no longer names an address of the machine, or is about to run out, is
// made again.
import { X509Certificate, createPrivateKey, generateKeyPairSync } from 'node:crypto';
import { execFile } from 'node:child_process';
import { mkdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { hostname, networkInterfaces } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const CERT_FILE = 'hub-dev.crt';
export const KEY_FILE = 'hub-dev.key';
// Browsers refuse server certificates valid for longer than about 13 months.
const VALID_DAYS = 397;
const RENEW_BEFORE_MS = 7 * 24 * 3600_000;
// Names that fit a certificate's DNS entry (and the openssl option's syntax).
const DNS_NAME = /^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$/;

/**
 * The names a phone may use to reach this machine: localhost, the host name
 * (also as NAME.local, which phones resolve on the local network), and every
 * address of its network interfaces except link-local IPv6 ones.
 * @param {string} [host]
 * @param {Record<string, {family: string, address: string, scopeid?: number}[] | undefined>} [interfaces]
 */
export function machineNames(host = hostname(), interfaces = networkInterfaces()) {
  const dns = ['localhost'];
  if (DNS_NAME.test(host) && host !== 'localhost') dns.push(host, ...(host.includes('.') ? [] : [`${host}.local`]));
  const ips = new Set(['127.0.0.1', '::1']);
  for (const list of Object.values(interfaces)) {
    for (const a of list ?? []) if (!(a.family === 'IPv6' && a.scopeid)) ips.add(a.address);
  }
  return { dns, ips: [...ips] };
}

/** The addresses of the local network a phone would open (no loopback). */
export function lanAddresses(names = machineNames()) {
  return names.ips.filter((ip) => ip !== '127.0.0.1' && ip !== '::1');
}

// Whether a kept certificate still serves: its key, every name, and time left.
function stillGood(certPem, keyPem, names, now) {
  try {
    const cert = new X509Certificate(certPem);
    if (!cert.checkPrivateKey(createPrivateKey(keyPem))) return false;
    if (Date.parse(cert.validTo) - RENEW_BEFORE_MS <= now) return false;
    return (
      names.dns.every((n) => cert.checkHost(n) !== undefined) && names.ips.every((ip) => cert.checkIP(ip) !== undefined)
    );
  } catch {
    return false;
  }
}

async function readPair(dir) {
  try {
    return { cert: await readFile(join(dir, CERT_FILE), 'utf8'), key: await readFile(join(dir, KEY_FILE), 'utf8') };
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw new Error(`the certificate in ${dir} cannot be read: ${error.message}`, { cause: error });
  }
}

/**
 * The certificate and key in `dir`, made (or made again) when missing or no
 * longer fit for this machine. Answers {cert, key, made, file}.
 * @param {string} dir
 * @param {{names?: {dns: string[], ips: string[]}, now?: number, openssl?: string}} [options]
 */
export async function ensureCertificate(dir, { names = machineNames(), now = Date.now(), openssl = 'openssl' } = {}) {
  const kept = await readPair(dir);
  if (kept && stillGood(kept.cert, kept.key, names, now)) return { ...kept, made: false, file: join(dir, CERT_FILE) };

  await mkdir(dir, { recursive: true, mode: 0o700 });
  const keyTmp = join(dir, `${KEY_FILE}.tmp`);
  const certTmp = join(dir, `${CERT_FILE}.tmp`);
  // The key never leaves this folder and only the owner may read it.
  const { privateKey } = generateKeyPairSync('ec', { namedCurve: 'prime256v1' });
  await writeFile(keyTmp, privateKey.export({ type: 'pkcs8', format: 'pem' }), { mode: 0o600 });
  const altNames = [...names.dns.map((n) => `DNS:${n}`), ...names.ips.map((ip) => `IP:${ip}`)].join(',');
  const host = names.dns.find((n) => n !== 'localhost') ?? 'localhost';
  try {
    await run(
      openssl,
      [
        'req',
        '-x509',
        '-key',
        keyTmp,
        '-out',
        certTmp,
        '-days',
        String(VALID_DAYS),
        '-subj',
        `/O=Kavrol hub-dev/CN=${host}`,
        '-addext',
        `subjectAltName=${altNames}`,
        '-addext',
        'basicConstraints=critical,CA:FALSE',
        '-addext',
        'keyUsage=critical,digitalSignature',
        '-addext',
        'extendedKeyUsage=serverAuth',
      ],
      // The machine's own openssl settings play no part.
      { env: { ...process.env, OPENSSL_CONF: '/dev/null' } },
    );
  } catch (error) {
    await rm(keyTmp, { force: true });
    await rm(certTmp, { force: true });
    if (error.code === 'ENOENT') {
      throw new Error('the openssl command is missing: run ./scripts/setup.sh (Debian package openssl)', {
        cause: error,
      });
    }
    const first = String(error.stderr || error.message)
      .trim()
      .split('\n')[0];
    throw new Error(`openssl could not make the certificate: ${first}`, { cause: error });
  }
  await rename(keyTmp, join(dir, KEY_FILE));
  await rename(certTmp, join(dir, CERT_FILE));
  const made = await readPair(dir);
  if (!made) throw new Error(`the certificate made in ${dir} is gone`);
  return { ...made, made: true, file: join(dir, CERT_FILE) };
}
