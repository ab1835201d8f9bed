// Comparing release versions by the core's rule: "0.2.10" is newer than
// "0.2.9"; a suffix after the three numbers is ignored; when either version
// cannot be read the answer is true (the offer's own judgement stands).
import { callCore } from './core';

export const isNewer = (remote: string, current: string): boolean => callCore('isNewer', [remote, current]);
