// The order screen's view of the dish pictures: a lookup by dish id that
// redraws the cards when pictures arrive or leave.
import { createContext } from 'preact';
import { useContext, useEffect, useState } from 'preact/hooks';
import type { MenuImages } from './menuImages';

export const MenuImagesContext = createContext<MenuImages | null>(null);

export function useDishPictures(): (dishId: string) => string | null {
  const images = useContext(MenuImagesContext);
  const [, setVersion] = useState(0);
  useEffect(() => images?.subscribe(() => setVersion(images.version)), [images]);
  return (dishId) => images?.src(dishId) ?? null;
}
