// Tablet or phone, decided once at start. Width alone never makes a phone: a
// Windows tablet at 150–200 % scaling reports a narrow viewport.
export type FormFactor = 'tablet' | 'phone';

const PHONE_AGENT = /iPhone|iPod|Android.*\bMobile\b|Windows Phone/i;
export const PHONE_WIDTH_QUERY = '(max-width: 720px)';

export function formFactor(params: URLSearchParams, userAgent: string, narrowViewport: boolean): FormFactor {
  if (params.has('phone')) return 'phone';
  if (params.has('tablet')) return 'tablet';
  return PHONE_AGENT.test(userAgent) && narrowViewport ? 'phone' : 'tablet';
}
