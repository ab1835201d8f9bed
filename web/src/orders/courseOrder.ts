// An order state as the course rules read it. The state has every field they
// need; its interface only lacks the open index signature of their type.
import type { CourseOrder } from '../core/courses';
import type { OrderMap, OrderState } from '../core/orders';

export type CourseOrderState = OrderState & CourseOrder;

export const courseOrder = (state: OrderState): CourseOrderState => state as CourseOrderState;

export const courseOrders = (orders: OrderMap): Readonly<Record<string, CourseOrderState>> =>
  orders as Record<string, CourseOrderState>;
