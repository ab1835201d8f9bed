// Whole minutes left until a moment, as the screens say it: never 0 while
// any time is left (10 s left reads as 1 minute).
export const minutesLeft = (until: number, now: number): number => Math.max(1, Math.ceil((until - now) / 60_000));
