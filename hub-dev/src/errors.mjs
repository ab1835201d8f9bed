// The hub's error answers: {error: {code, message, details}} with an HTTP status.

export class HubError extends Error {
  /**
   * @param {number} status
   * @param {string} code
   * @param {string} message
   * @param {object} [details]
   */
  constructor(status, code, message, details) {
    super(message);
    this.name = 'HubError';
    this.status = status;
    this.code = code;
    this.details = details;
  }

  body() {
    const error = { code: this.code, message: this.message };
    if (this.details !== undefined) error.details = this.details;
    return { error };
  }
}

export const invalid = (message, details) => new HubError(400, 'VALIDATION_ERROR', message, details);
export const methodNotAllowed = () => new HubError(405, 'METHOD_NOT_ALLOWED', 'bu usul qoʻllanmaydi');
export const notFound = (message = 'topilmadi') => new HubError(404, 'NOT_FOUND', message);
export const unauthenticated = (message = 'autentifikatsiya talab qilinadi') =>
  new HubError(401, 'UNAUTHENTICATED', message);
export const forbidden = (message = 'ruxsat yoʻq') => new HubError(403, 'FORBIDDEN', message);
