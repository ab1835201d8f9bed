// The device's credentials at the hub, stored under META_DEVICE. The keys in
// it are secrets: never logged, never shown.
import { META_DEVICE, type Store } from '../store/store';

export interface DeviceCreds {
  baseUrl: string;
  deviceId: string;
  deviceToken: string;
  tenantId: string;
  locationId: string;
  pinKey?: string;
  cardKey?: string;
  pwdKey?: string;
  deviceCode?: string;
}

// The hub's answer to an enrollment (code or approved request).
export interface EnrollResponse {
  device_id: string;
  device_token: string;
  tenant_id: string;
  location_id: string;
  pin_key?: string | null;
  offline_pin_allowed?: boolean;
  card_key?: string | null;
  pwd_key?: string | null;
  device_code?: string | null;
}

const REQUIRED = ['device_id', 'device_token', 'tenant_id', 'location_id'] as const;

const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';

// Credentials from an enrollment answer and the address as typed; an answer
// without its ids or token is refused (it would link a device that cannot talk).
export function credsFromEnroll(baseUrl: string, answer: unknown): DeviceCreds {
  const a = (typeof answer === 'object' && answer !== null ? answer : {}) as Partial<
    Record<keyof EnrollResponse, unknown>
  >;
  for (const key of REQUIRED) {
    if (!nonEmpty(a[key])) throw new Error(`enrollment answer without ${key}`);
  }
  const creds: DeviceCreds = {
    baseUrl: baseUrl.trim(),
    deviceId: a.device_id as string,
    deviceToken: a.device_token as string,
    tenantId: a.tenant_id as string,
    locationId: a.location_id as string,
  };
  if (nonEmpty(a.pin_key)) creds.pinKey = a.pin_key;
  if (nonEmpty(a.card_key)) creds.cardKey = a.card_key;
  if (nonEmpty(a.pwd_key)) creds.pwdKey = a.pwd_key;
  if (nonEmpty(a.device_code)) creds.deviceCode = a.device_code;
  return creds;
}

// The stored credentials, or null when there are none or the record is damaged.
export function parseCreds(raw: string | null): DeviceCreds | null {
  if (raw === null) return null;
  try {
    const v = JSON.parse(raw) as Record<string, unknown>;
    const ok = ['baseUrl', 'deviceId', 'deviceToken', 'tenantId', 'locationId'].every((k) => typeof v[k] === 'string');
    return ok ? (v as unknown as DeviceCreds) : null;
  } catch {
    return null;
  }
}

export async function readCreds(store: Store): Promise<DeviceCreds | null> {
  return parseCreds(await store.getMeta(META_DEVICE));
}

export const writeCreds = (store: Store, creds: DeviceCreds): Promise<void> =>
  store.setMeta(META_DEVICE, JSON.stringify(creds));

export const deleteCreds = (store: Store): Promise<void> => store.setMeta(META_DEVICE, null);
